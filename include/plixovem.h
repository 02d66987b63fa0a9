/* PLIXOVEM: the bridge through which plug-in tools reach the host's functions and share its tables. */
#ifndef PLIXOVEM_H
#define PLIXOVEM_H

#include "dalvex/export.h"

#endif
