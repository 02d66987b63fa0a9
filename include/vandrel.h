/* vandrel: documents fetched by URL (HTTP 1.0, FTP, local files) and kept in a disk cache. */
#ifndef VANDREL_H
#define VANDREL_H

#include "dalvex/export.h"

#endif
