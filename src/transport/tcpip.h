#pragma once
// The mail components: one TCP connection (T_TcpIp), the SMTP dialogue over it
// (T_SMTP), the RFC 822 message writer (T_MailNews, T_Mail), the MIME
// multipart writer (T_Mime) and the encoders of ip_misc. Every call blocks on
// the caller's thread; failures are raised as the exceptions each component's
// header names. Each component has its own header; this one brings them all.
#include "transport/ip_misc.h"
#include "transport/mail.h"
#include "transport/mime.h"
#include "transport/smtp.h"
#include "transport/tcp_connection.h"
