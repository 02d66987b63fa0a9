// Message ids the library raises or shows: (number << 8) | kind, kind 3 being "newmsg.dv".
#pragma once

#include "dalvex/types.h"

namespace dalvex {

constexpr MessageId messageId(int32_t number, int32_t kind) {
    return (number << 8) | kind;
}

/// Out of memory: message 8 of "newmsg.dv", pinned in the message cache when the messages start.
inline constexpr MessageId kOutOfMemory = 2051;
/// No object has the id asked for.
inline constexpr MessageId kObjectNotFound = 5379;
/// The boolean engine met inconsistent geometry.
inline constexpr MessageId kBooleanInconsistent = 48899;
/// A mesh that cannot be read: a facet or edge naming a point it does not have, a coordinate that is no number.
/// The same text as the boolean engine's.
inline constexpr MessageId kInconsistentGeometry = kBooleanInconsistent;
/// A coplanar face combination cannot be closed.
inline constexpr MessageId kCoplanarNotClosed = 49155;
/// An extrusion's attach point lies on the section centre.
inline constexpr MessageId kAttachOnCentre = 99331;

}  // namespace dalvex

// Names and file services.
namespace dalvex {

/// Name given to an unnamed curve.
inline constexpr MessageId kUnnamedCurve = 4099;
/// Name given to any other unnamed object.
inline constexpr MessageId kUnnamedObject = 4611;

}  // namespace dalvex

namespace dalvex {

/// Title of the progress display of a series of moved and rotated copies: message 236 of "newmsg.dv".
inline constexpr MessageId kCopiesProgress = messageId(236, 3);

// ---------------------------------------------------------------- movies
/// The movie could not be created: message 340 of "newmsg.dv".
inline constexpr MessageId kMovieNotCreated = messageId(340, 3);
/// The movie's codec could not be opened: message 59 of file kind 5.
inline constexpr MessageId kCodecNotOpened = messageId(59, 5);
/// A frame of the movie could not be written: message 363 of "newmsg.dv".
inline constexpr MessageId kFrameNotWritten = messageId(363, 3);

}  // namespace dalvex
