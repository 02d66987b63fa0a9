// The window's registry of live scene objects. Every object remembers (in an untracked index) the window whose
// registry it joined, so that it leaves that registry whenever its record is released: by Free_GEN3D under any
// window, or by the flush of the tracking table that holds its record.
#pragma once

#include "dalvex/types.h"

namespace dalvex {

/// Appends the object to gWindow's registry (nothing without a window).
void registerObject(GEN3D* object);
/// Removes the object from the registry it joined (nothing when it joined none).
void unregisterObject(const GEN3D* object);
/// Lists the object again under its id after the id changed (a copy takes its final id after joining).
void reindexObject(const GEN3D* object);
/// The first registered object of the window with that id, or NULL.
GEN3D* findRegistered(const WINDOW* window, int32_t id);
/// Whether the block is the record of a registered object.
bool isRegisteredObject(const void* block);
/// Called by the memory manager for every block a flush frees, before it frees it: a scene object's record
/// leaves its registry and gives back its stamp references and its derived data.
void releaseFlushedBlock(void* block);

/// While alive, removals only mark their objects; the registries are compacted once at the end, so freeing n
/// objects costs one pass instead of n.
class RegistryBatch {
  public:
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;
};

}  // namespace dalvex
