// Closed test solids built through the face builder, outward facing: boxes, prisms, star prisms, cylinders and
// latitude-longitude spheres, each optionally turned and moved. Shared by the tests and the benchmark.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "dalvex.h"
#include "host/objects.h"

namespace booltest {

struct Pose {
    double angle[3] = {0, 0, 0};  // turns about x, then y, then z
    double move[3] = {0, 0, 0};

    POINT4D apply(double x, double y, double z) const {
        double p[3] = {x, y, z};
        for (int axis = 0; axis < 3; ++axis) {
            const double c = std::cos(angle[axis]), s = std::sin(angle[axis]);
            const int i = (axis + 1) % 3, j = (axis + 2) % 3;
            const double a = p[i], b = p[j];
            p[i] = c * a - s * b;
            p[j] = s * a + c * b;
        }
        return POINT4D{static_cast<float>(p[0] + move[0]), static_cast<float>(p[1] + move[1]),
                       static_cast<float>(p[2] + move[2]), 0};
    }
};

using Ring = std::vector<POINT4D>;

inline GEN3D* meshOf(const std::vector<Ring>& faces) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    ADDFACES* builder = dataBeginAddFaces(shape);
    for (const Ring& r : faces) dataAddFaces(builder, r.data(), static_cast<int32_t>(r.size()));
    dataCloseAddFaces(builder, nullptr);
    return shape;
}

inline GEN3D* box(double x0, double y0, double z0, double x1, double y1, double z1, const Pose& pose = {}) {
    auto P = [&](int i) { return pose.apply(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0); };
    // Counter-clockwise seen from outside.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<Ring> faces;
    for (const auto& q : quads) faces.push_back({P(q[0]), P(q[1]), P(q[2]), P(q[3])});
    return meshOf(faces);
}

/// A prism over a plane outline (counter-clockwise in x, y) from z0 to z1.
inline GEN3D* prism(const std::vector<std::pair<double, double>>& outline, double z0, double z1,
                    const Pose& pose = {}) {
    const size_t n = outline.size();
    std::vector<Ring> faces;
    Ring bottom, top;
    for (size_t k = 0; k < n; ++k) {
        top.push_back(pose.apply(outline[k].first, outline[k].second, z1));
        bottom.push_back(pose.apply(outline[n - 1 - k].first, outline[n - 1 - k].second, z0));
    }
    faces.push_back(bottom);
    faces.push_back(top);
    for (size_t k = 0; k < n; ++k) {
        const auto& a = outline[k];
        const auto& b = outline[(k + 1) % n];
        faces.push_back({pose.apply(a.first, a.second, z0), pose.apply(b.first, b.second, z0),
                         pose.apply(b.first, b.second, z1), pose.apply(a.first, a.second, z1)});
    }
    return meshOf(faces);
}

inline std::vector<std::pair<double, double>> polygon(int sides, double radius, double cx = 0, double cy = 0,
                                                      double phase = 0) {
    std::vector<std::pair<double, double>> outline;
    for (int k = 0; k < sides; ++k) {
        const double t = phase + 2 * M_PI * k / sides;
        outline.push_back({cx + radius * std::cos(t), cy + radius * std::sin(t)});
    }
    return outline;
}

inline std::vector<std::pair<double, double>> star(int points, double outer, double inner) {
    std::vector<std::pair<double, double>> outline;
    for (int k = 0; k < 2 * points; ++k) {
        const double t = M_PI * k / points, r = k % 2 ? inner : outer;
        outline.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return outline;
}

/// A sphere of `around` x `down` quads (triangles at the poles).
inline GEN3D* sphere(double radius, int around, int down, const Pose& pose = {}) {
    auto P = [&](int i, int j) {
        const double theta = M_PI * j / down, phi = 2 * M_PI * i / around;
        return pose.apply(radius * std::sin(theta) * std::cos(phi), radius * std::sin(theta) * std::sin(phi),
                          radius * std::cos(theta));
    };
    std::vector<Ring> faces;
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < around; ++i) {
            const int i1 = (i + 1) % around;
            if (j == 0)
                faces.push_back({P(i, 0), P(i, 1), P(i1, 1)});
            else if (j == down - 1)
                faces.push_back({P(i, j), P(i, j + 1), P(i1, j)});
            else
                faces.push_back({P(i, j), P(i, j + 1), P(i1, j + 1), P(i1, j)});
        }
    return meshOf(faces);
}

/// A closed curve through the points (its edges built).
inline GEN3D* closedCurve(std::initializer_list<POINT3D> points) {
    GEN3D* curve = Init_GEN3D(GEN3D_CURVE, nullptr);
    curve->mesh.pointCount = static_cast<int32_t>(points.size());
    curve->mesh.points = static_cast<POINT3D*>(Alloc(curve->mesh.pointCount, sizeof(POINT3D)));
    int32_t k = 0;
    for (const POINT3D& p : points) curve->mesh.points[k++] = p;
    Cree_aretes_forme(curve);
    return curve;
}

inline Pose randomPose(std::mt19937& rng, double spread) {
    std::uniform_real_distribution<double> angle(0, 2 * M_PI), move(-spread, spread);
    Pose p;
    for (int k = 0; k < 3; ++k) p.angle[k] = angle(rng), p.move[k] = move(rng);
    return p;
}

/// One random operand of the first family: a box, prism, star prism or sphere 20 to 200 units across.
inline GEN3D* randomSolid(std::mt19937& rng, int kind) {
    std::uniform_real_distribution<double> size(10, 100);
    const Pose pose = randomPose(rng, 40);
    switch (kind % 4) {
        case 0: {
            const double a = size(rng), b = size(rng), c = size(rng);
            return box(-a, -b, -c, a, b, c, pose);
        }
        case 1:
            return prism(polygon(3 + static_cast<int>(rng() % 6), size(rng)), -size(rng), size(rng), pose);
        case 2: {
            const double r = size(rng);
            return prism(star(5, r, r * 0.45), -size(rng), size(rng), pose);
        }
        default:
            return sphere(size(rng), 16 + static_cast<int>(rng() % 8), 8 + static_cast<int>(rng() % 4), pose);
    }
}

/// Irregular triangle meshes of kind 0 (a bumpy sphere), 1 (a torus) or 2 (a gear: teeth on a disc, fanned caps),
/// finer with n.
inline GEN3D* triangulated(int kind, int n, double scale) {
    std::vector<Ring> faces;
    auto add = [&](const POINT4D& a, const POINT4D& b, const POINT4D& c) { faces.push_back({a, b, c}); };
    Pose none;
    if (kind == 0) {  // bumpy sphere
        const int down = n, around = 2 * n;
        auto P = [&](int i, int j) {
            const double th = M_PI * j / down, ph = 2 * M_PI * i / around;
            const double r = scale * (1 + 0.08 * std::sin(5 * th) * std::sin(4 * ph));
            return none.apply(r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph), r * std::cos(th));
        };
        for (int j = 0; j < down; ++j)
            for (int i = 0; i < around; ++i) {
                const int i1 = (i + 1) % around;
                if (j > 0) add(P(i, j), P(i, j + 1), P(i1, j));
                if (j < down - 1) add(P(i1, j), P(i, j + 1), P(i1, j + 1));
            }
    } else if (kind == 1) {  // torus
        const int around = 2 * n, tube = n;
        auto P = [&](int i, int j) {
            const double u = 2 * M_PI * i / around, v = 2 * M_PI * j / tube;
            const double R = scale, r = scale * 0.35;
            return none.apply((R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u),
                              r * std::sin(v));
        };
        for (int i = 0; i < around; ++i)
            for (int j = 0; j < tube; ++j) {
                const int i1 = (i + 1) % around, j1 = (j + 1) % tube;
                add(P(i, j), P(i1, j), P(i1, j1));
                add(P(i, j), P(i1, j1), P(i, j1));
            }
    } else {  // gear: teeth on a disc, fanned caps
        const int teeth = std::max(6, n / 2), count = teeth * 4;
        std::vector<std::pair<double, double>> outline;
        for (int k = 0; k < count; ++k) {
            const double t = 2 * M_PI * k / count, r = scale * ((k / 2) % 2 ? 0.8 : 1.0);
            outline.push_back({r * std::cos(t), r * std::sin(t)});
        }
        const double h = scale * 0.3;
        const POINT4D top = none.apply(0, 0, h), bottom = none.apply(0, 0, -h);
        for (int k = 0; k < count; ++k) {
            const auto& a = outline[k];
            const auto& b = outline[(k + 1) % count];
            const POINT4D a0 = none.apply(a.first, a.second, -h), b0 = none.apply(b.first, b.second, -h);
            const POINT4D a1 = none.apply(a.first, a.second, h), b1 = none.apply(b.first, b.second, h);
            add(a0, b0, b1);
            add(a0, b1, a1);
            add(top, a1, b1);
            add(bottom, b0, a0);
        }
    }
    return meshOf(faces);
}

/// A copy turned and moved at random (up to 15 units).
inline GEN3D* turnedCopy(const GEN3D* shape, std::mt19937& rng) {
    GEN3D* copy = Copy_GEN3D(shape);
    const Pose pose = randomPose(rng, 15);
    for (int32_t k = 0; k < copy->mesh.pointCount; ++k) {
        POINT3D& p = copy->mesh.points[k];
        const POINT4D q = pose.apply(p.x, p.y, p.z);
        p = POINT3D{q.x, q.y, q.z};
    }
    return copy;
}

/// A turn about a random axis through the origin by `angle` radians, as the pose's three turns.
inline Pose turnBy(std::mt19937& rng, double angle) {
    // The rotation matrix of the axis and angle, then the x-y-z turns that make it (the pose turns about x first).
    std::normal_distribution<double> g;
    double u[3] = {g(rng), g(rng), g(rng)};
    const double l = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u) c /= l;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double r20 = t * u[0] * u[2] - s * u[1], r21 = t * u[1] * u[2] + s * u[0], r22 = t * u[2] * u[2] + c;
    const double r10 = t * u[0] * u[1] + s * u[2], r00 = t * u[0] * u[0] + c;
    // R = Rz(c) Ry(b) Rx(a): r20 = -sin b, r21 = cos b sin a, r22 = cos b cos a, r10 = sin c cos b, r00 = cos c cos b.
    Pose p;
    p.angle[0] = std::atan2(r21, r22);
    p.angle[1] = std::asin(std::fmax(-1.0, std::fmin(1.0, -r20)));
    p.angle[2] = std::atan2(r10, r00);
    return p;
}

/// The plate of the drilling families, 200 x 200 x thickness, and its k-th drill (24 sides, radius 6, in rows of
/// ten 20 apart), flush with both faces for odd k and overshooting both by 5 for even k; both in one pose.
inline GEN3D* drilledPlateBlank(double thickness, const Pose& pose = {}) {
    return box(0, 0, 0, 200, 200, thickness, pose);
}
inline GEN3D* plateDrill(int k, double thickness, const Pose& pose = {}) {
    const double cx = 10 + 20 * (k % 10), cy = 10 + 20 * (k / 10);
    return k % 2 ? prism(polygon(24, 6, cx, cy), 0, thickness, pose)
                 : prism(polygon(24, 6, cx, cy), -5, thickness + 5, pose);
}
/// The volume a plate of that thickness keeps after `holes` drills.
inline double drilledPlateVolume(double thickness, int holes) {
    const double hole = 0.5 * 24 * 36 * std::sin(2 * M_PI / 24) * thickness;
    return 200 * 200 * thickness - holes * hole;
}

/// The k-th box of a chain of unions: 10 to 30 units a side, turned at random, its centre a random step of up to
/// 6 units from the last one's (so that each overlaps the last).
inline GEN3D* chainBox(std::mt19937& rng, double centre[3]) {
    std::uniform_real_distribution<double> side(5, 15), step(-6, 6);
    Pose pose = randomPose(rng, 0);
    for (int k = 0; k < 3; ++k) centre[k] += step(rng), pose.move[k] = centre[k];
    const double a = side(rng), b = side(rng), c = side(rng);
    return box(-a, -b, -c, a, b, c, pose);
}

/// The volume of the part of a closed mesh on the side of the plane n . x + d <= 0: every facet is clipped to
/// that side and summed by the divergence theorem about a point of the plane, where the cut's own faces, lying in
/// the plane, add nothing.
inline double clippedVolume(const GEN3D* shape, const double n[3], double d) {
    const double l2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    const double o[3] = {-d * n[0] / l2, -d * n[1] / l2, -d * n[2] / l2};
    double v = 0;
    const int32_t* f = shape->mesh.facets;
    std::vector<std::array<double, 3>> poly, clipped;
    for (int32_t k = 0; k < shape->mesh.facetCount; ++k) {
        const int32_t m = *f++;
        poly.clear();
        for (int32_t i = 0; i < m; ++i) {
            const POINT3D& p = shape->mesh.points[f[i]];
            poly.push_back({double(p.x) - o[0], double(p.y) - o[1], double(p.z) - o[2]});
        }
        f += m;
        clipped.clear();
        auto h = [&](const std::array<double, 3>& p) { return n[0] * p[0] + n[1] * p[1] + n[2] * p[2]; };
        for (size_t i = 0; i < poly.size(); ++i) {
            const auto& a = poly[i];
            const auto& b = poly[(i + 1) % poly.size()];
            const double ha = h(a), hb = h(b);
            if (ha <= 0) clipped.push_back(a);
            if ((ha < 0 && hb > 0) || (ha > 0 && hb < 0)) {
                const double t = ha / (ha - hb);
                clipped.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])});
            }
        }
        for (size_t i = 1; i + 1 < clipped.size(); ++i) {
            const auto& a = clipped[0];
            const auto& b = clipped[i];
            const auto& c = clipped[i + 1];
            v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                  a[2] * (b[0] * c[1] - b[1] * c[0])) /
                 6;
        }
    }
    return v;
}

/// Every side of a mesh runs as often one way as the other: closed and wound, where solids that share only an
/// edge or a corner use that edge or corner twice.
inline bool sidesBalanced(const GEN3D* shape) {
    std::map<std::pair<int32_t, int32_t>, int32_t> used;
    const int32_t* f = shape->mesh.facets;
    for (int32_t k = 0; k < shape->mesh.facetCount; ++k) {
        const int32_t n = *f++;
        for (int32_t i = 0; i < n; ++i) ++used[{f[i], f[(i + 1) % n]}];
        f += n;
    }
    for (const auto& [side, count] : used) {
        const auto back = used.find({side.second, side.first});
        if (back == used.end() || back->second != count) return false;
    }
    return true;
}

/// A plane cut of the families: three points `spread` apart in random directions from a random point within a
/// fifth of `size` of the origin, and the volumes of the solid on the side the plane's normal points to and
/// behind it, clipped by the plane through the float points as the cut sees them.
struct PlaneCut {
    POINT3D p0, p1, p2;
    double truth[2];
};
inline PlaneCut randomPlaneCut(std::mt19937& rng, const GEN3D* solid, double size, double spread) {
    std::uniform_real_distribution<double> within(-0.2 * size, 0.2 * size);
    std::normal_distribution<double> g;
    auto unit = [&] {
        const double u[3] = {g(rng), g(rng), g(rng)};
        const double l = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        return std::array<double, 3>{u[0] / l, u[1] / l, u[2] / l};
    };
    const double o[3] = {within(rng), within(rng), within(rng)};
    const auto u = unit(), w = unit();
    PlaneCut c;
    c.p0 = POINT3D{float(o[0]), float(o[1]), float(o[2])};
    c.p1 = POINT3D{float(o[0] + spread * u[0]), float(o[1] + spread * u[1]), float(o[2] + spread * u[2])};
    c.p2 = POINT3D{float(o[0] + spread * w[0]), float(o[1] + spread * w[1]), float(o[2] + spread * w[2])};
    const double e1[3] = {double(c.p1.x) - c.p0.x, double(c.p1.y) - c.p0.y, double(c.p1.z) - c.p0.z};
    const double e2[3] = {double(c.p2.x) - c.p0.x, double(c.p2.y) - c.p0.y, double(c.p2.z) - c.p0.z};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double d = -(n[0] * c.p0.x + n[1] * c.p0.y + n[2] * c.p0.z);
    const double back[3] = {-n[0], -n[1], -n[2]};
    c.truth[0] = clippedVolume(solid, back, -d);
    c.truth[1] = clippedVolume(solid, n, d);
    return c;
}

}  // namespace booltest
