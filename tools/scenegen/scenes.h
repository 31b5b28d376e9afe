#pragma once
// Turns the commands of a scene description into 3DS scenes.
//
//   scene FILE segment FIRST LAST         starts a scene; the lines after it add to it
//   material NAME texture FILE diffuse R G B
//   star NAME material M size S            the polyhedron (shapes.h), placed at the origin
//   spin NAME axis X Y Z turns T period P keys K [tilt DEGREES X Y Z]
//                                          replaces NAME's rotation: tilted once, then
//                                          turned T times about the axis every P frames
//   tunnel PREFIX material M radius R count N outer O inner I [mouth W] depth D sides S
//          spinning E period P             N gates on a circle, every E-th turning; each
//                                          hole widens from I to W (default I) towards
//                                          the side the camera comes from
//   decks PREFIX material M radius R count N width W thickness T drop H
//                                          floor slabs between the gates, 20 units long
//   camera NAME radius R lead DEGREES height H bob B period P keys K
//                                          a camera flying round the circle, looking ahead
//   group NAME axis X Y Z turns T period P keys K
//                                          a dummy node turning everything under it
//   body PREFIX shape cube|slab|pyramid material M size X Y Z [map F] count N orbit R
//        [around X Y Z] height H stagger S bob B phase DEGREES turns T spin X Y Z spins U
//        period P keys K parent G
//                                          N copies spread round a circle of radius R
//                                          about the axis `around` (default 0 0 1), H
//                                          along it, each orbiting T times and spinning
//                                          U times; a box's sides show the square
//                                          (0,0)..(F,F) of the picture (default 1)
//
// Every mesh gets an object node with position, rotation and scale tracks;
// names of copies end in two digits (Arch501, Arch502, ...).
#include <string>
#include <vector>

#include "description.h"
#include "scene3ds_writer.h"

namespace scenegen {

struct BuiltScene {
  std::string file;
  scene3ds_writer::SceneDesc desc;
};

// False with "line N: reason" in `error` for an unknown command, a missing
// or malformed value, or a name that is not defined.
bool BuildScenes(const std::vector<Command>& commands, std::vector<BuiltScene>* scenes,
                 std::string* error);

}  // namespace scenegen
