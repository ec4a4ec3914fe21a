// A transport file may not reach the sending area, which it does not link.
#include "sending/journal.h"
#include "transport/smtp.h"
