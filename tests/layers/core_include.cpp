#include <QString>

#include "addresses/address_entry.h"
