// Scene objects that tests and benches make from others.
#pragma once

#include <algorithm>
#include <vector>

#include "dalvex.h"

namespace dvxtest {

/// A group holding copies of `members` (NULL entries are skipped), which are freed.
inline GEN3D* groupOf(std::vector<GEN3D*> members) {
    std::erase(members, nullptr);
    members.push_back(nullptr);
    GEN3D* group = Group_GEN3D(members.data());
    for (GEN3D* m : members)
        if (m != nullptr) Free_GEN3D(m);
    return group;
}

}  // namespace dvxtest
