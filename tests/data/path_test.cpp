/*
 * Tests a path whose control points are turned into a computed curve with lengths along it.
 * PositionAt takes a fraction of the total length and returns a point on that curve. Precision
 * sets how finely smoothing refines the corners. Point edits and whole-path transformations must
 * leave the computed curve in step with the points. Each test builds its path through path_of, so
 * the curve is computed before anything reads it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data/Path_Class.h"

namespace kestrel {
namespace {

// Recompute is called last, after every field it depends on is set, so computed and length match
// the points before any test reads them.
CPath path_of(int kind, bool closed, std::vector<PathPoint> points, int precision = 4) {
  CPath path;
  path.kind = kind;
  path.closed = closed;
  path.precision = precision;
  path.points = std::move(points);
  path.Recompute();
  return path;
}

// Each field is compared within 1e-9 rather than exactly, because positions come from
// interpolation.
void expect_point(const PathPoint& got, double x, double y, double speed) {
  EXPECT_NEAR(got.x, x, 1e-9);
  EXPECT_NEAR(got.y, y, 1e-9);
  EXPECT_NEAR(got.speed, speed, 1e-9);
}

TEST(PathTest, PositionFollowsTheCurveByLength) {
  // Closed, this path goes out 100 and comes back 100, so its length is 200. At t = 0.75 it is 150
  // along, 50 back from the far end: x = 50, and the speed is halfway from 50 to 100, which is 75.
  const CPath line = path_of(0, true, {{0, 0, 100}, {100, 0, 50}});
  // The pieces are 100 and 50 long, 150 in all. At t = 0.25 the place is 37.5 along the first
  // piece, so the speed is 100 - 50 * 0.375 = 81.25. At t = 0.8 the place is 120, 20 into the
  // second piece, so the speed is 50 + 150 * 0.4 = 110.
  const CPath open = path_of(0, false, {{0, 0, 100}, {100, 0, 50}, {100, 50, 200}});
  // With no points, the answer is (0, 0) at speed 100, as the case below expects.
  const CPath empty = path_of(0, true, {});
  const CPath single = path_of(0, false, {{7, 8, 30}});
  struct Case {
    const char* name;
    const CPath& path;
    double t, x, y, speed;
  };
  const Case cases[] = {
      {"closed: back along the way it came", line, 0.75, 50, 0, 75},
      {"closed: at the far end", line, 0.5, 100, 0, 50},
      {"below 0 is the first point", line, -1, 0, 0, 100},
      {"beyond 1 is the last point", open, 2, 100, 50, 200},
      {"speed interpolates with the place", open, 0.25, 37.5, 0, 81.25},
      {"on the second piece", open, 0.8, 100, 20, 110},
      {"no points", empty, 0.5, 0, 0, 100},
      {"one point", single, 0.5, 7, 8, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_point(c.path.PositionAt(c.t), c.x, c.y, c.speed);
  }
  // The length of a closed path counts the way back to the first point.
  EXPECT_EQ(line.length, 200);
  // A single point has no length, yet PositionAt still returns that point.
  EXPECT_EQ(single.length, 0);
}

// Asked for at exactly its distance along the path, a corner is found at its
// own whole coordinates, not a rounding away from them.
TEST(PathTest, APositionOnACornerIsTheCornerItself) {
  const struct {
    std::vector<PathPoint> points;
    std::size_t corner;
  } cases[] = {
      {{{28, 4, 100}, {36, 28, 100}, {27, 16, 100}}, 1},
      {{{9, 32, 100}, {25, 8, 100}, {32, 26, 100}}, 1},
      {{{38, 39, 100}, {35, 36, 100}, {17, 18, 100}, {5, 39, 100}}, 2},
  };
  for (const auto& c : cases) {
    const CPath path = path_of(0, false, c.points);
    // With kind 0, each control point is also a computed point, so computed[corner].length is the
    // corner's distance along the path.
    const PathPoint at = path.PositionAt(path.computed[c.corner].length / path.length);
    // The comparison is exact, not within a tolerance.
    EXPECT_EQ(at.x, c.points[c.corner].x) << c.corner;
    EXPECT_EQ(at.y, c.points[c.corner].y) << c.corner;
  }
}

TEST(PathTest, SmoothClosedCurvesPassThroughTheMidpoints) {
  // Precision 1: one point per corner, (A + 2B + C) / 4, and the first again.
  const CPath square =
      path_of(1, true, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}, 1);
  // Four corners, plus the first point repeated to close the curve.
  ASSERT_EQ(square.computed.size(), 5u);
  EXPECT_EQ(square.computed[0].x, 87.5);
  EXPECT_EQ(square.computed[0].y, 12.5);
  EXPECT_EQ(square.computed[1].x, 87.5);
  EXPECT_EQ(square.computed[1].y, 87.5);
  EXPECT_EQ(square.computed[4].x, square.computed[0].x) << "closed: back to the first";
  EXPECT_EQ(square.computed[4].y, square.computed[0].y);
  // Each refinement adds points between, so the curve hugs the corner less.
  const CPath finer =
      path_of(1, true, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}, 3);
  // At precision 3 each corner gives seven points, plus the closing repeat.
  EXPECT_EQ(finer.computed.size(), 4u * 7 + 1);
  // Refining cuts the corners less, so the length grows. It stays below 400, the square's own
  // perimeter.
  EXPECT_GT(finer.length, square.length);
  EXPECT_LT(finer.length, 400);
}

TEST(PathTest, PointEditsKeepTheCurveInStep) {
  CPath path = path_of(0, false, {{0, 0, 100}});
  // Adding a point recomputes the curve at once: the length is already 10.
  path.AddPoint({10, 0, 100});
  EXPECT_EQ(path.length, 10);
  path.InsertPoint(1, {5, 5, 100});
  // After the insert at 1 there are three points, so index 4 lies beyond the end.
  path.InsertPoint(4, {9, 9, 100});  // past the end: nothing
  path.ChangePoint(3, {1, 1, 1});    // no such point: nothing
  ASSERT_EQ(path.points.size(), 3u);
  EXPECT_EQ(path.points[1], (PathPoint{5, 5, 100}));
  path.DeletePoint(0);
  // A negative index is ignored, just as an index past the end is.
  path.DeletePoint(-1);
  EXPECT_EQ(path.points.front(), (PathPoint{5, 5, 100}));
  // Appending a path to itself doubles its two points to four. The computed count matches because
  // kind 0 on an open path keeps one computed point per control point.
  path.Append(path);  // itself
  EXPECT_EQ(path.points.size(), 4u);
  EXPECT_EQ(path.computed.size(), 4u);
  path.ClearPoints();
  EXPECT_TRUE(path.computed.empty());
  EXPECT_EQ(path.length, 0);
}

TEST(PathTest, TransformationsTurnAboutTheBoxCentre) {
  struct Case {
    const char* name;
    void (*transform)(CPath& path);
    PathPoint first, second;
  };
  // The points (0, 0) and (100, 20): centre (50, 10).
  const Case cases[] = {
      {"reverse", [](CPath& p) { p.Reverse(); }, {100, 20, 50}, {0, 0, 100}},
      {"mirror", [](CPath& p) { p.Mirror(); }, {100, 0, 100}, {0, 20, 50}},
      {"flip", [](CPath& p) { p.Flip(); }, {0, 20, 100}, {100, 0, 50}},
      {"rotate 90 counter-clockwise on screen",
       [](CPath& p) { p.Rotate(90); },
       {40, 60, 100},
       {60, -40, 50}},
      {"scale", [](CPath& p) { p.Scale(2, 0.5); }, {-50, 5, 100}, {150, 15, 50}},
      {"shift", [](CPath& p) { p.Shift(3, -4); }, {3, -4, 100}, {103, 16, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh path for each case, so no transformation sees another's result.
    CPath path = path_of(0, false, {{0, 0, 100}, {100, 20, 50}});
    // Rotate(90) maps an offset (dx, dy) from the centre to (dy, -dx): (0, 0) is (-50, -10) from
    // (50, 10) and becomes (40, 60). Scale(2, 0.5) turns (0, 0) into (50 - 100, 10 - 5) = (-50,
    // 5). Reverse swaps whole points, speeds included.
    c.transform(path);
    expect_point(path.points[0], c.first.x, c.first.y, c.first.speed);
    expect_point(path.points[1], c.second.x, c.second.y, c.second.speed);
    // The transformation must also recompute the curve, not only move the points.
    EXPECT_NEAR(path.computed[0].x, c.first.x, 1e-9) << "recomputed";
  }
}

}  // namespace
}  // namespace kestrel
