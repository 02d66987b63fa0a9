// Steps of welding shared with the tessellation.
#pragma once

#include "dalvex/types.h"

namespace dalvex {

/// The weld of a NULL-terminated array of meshes (SouderDepliage).
GEN3D* weldMeshes(const GEN3D* reference, GEN3D* const* meshes, int32_t* const* tables);

}  // namespace dalvex
