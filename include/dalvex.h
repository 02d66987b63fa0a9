/* DALVEX, the modelling kernel: every public header. */
#ifndef DALVEX_H
#define DALVEX_H

#include "dalvex/bitmap.h"
#include "dalvex/containers.h"
#include "dalvex/export.h"
#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/movie.h"
#include "dalvex/picture.h"
#include "dalvex/platform.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/stamps.h"
#include "dalvex/topology.h"
#include "dalvex/types.h"

#endif
