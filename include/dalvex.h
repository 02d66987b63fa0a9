/* DALVEX, the modelling kernel: every public header. */
#ifndef DALVEX_H
#define DALVEX_H

#include "dalvex/bitmap.h"
#include "dalvex/cache.h"
#include "dalvex/containers.h"
#include "dalvex/export.h"
#include "dalvex/files.h"
#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/linalg.h"
#include "dalvex/measures.h"
#include "dalvex/memory.h"
#include "dalvex/messages.h"
#include "dalvex/moves.h"
#include "dalvex/movie.h"
#include "dalvex/notify.h"
#include "dalvex/nurbs.h"
#include "dalvex/picture.h"
#include "dalvex/platform.h"
#include "dalvex/resources.h"
#include "dalvex/scaling.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/stamps.h"
#include "dalvex/strings.h"
#include "dalvex/system.h"
#include "dalvex/topology.h"
#include "dalvex/types.h"
#include "dalvex/units.h"
#include "dalvex/view.h"

#endif
