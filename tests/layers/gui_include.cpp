#include <QtGui/QIcon>
