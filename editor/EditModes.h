#pragma once
// Values of the application's `EditMode`: what the next click in a view window, the multi-view
// bitmap or the 3D view does. One list, so a window and a page never disagree on a number.
enum EditModeValue : int {
    MODE_NONE = 0,
    MODE_DEFINE_VIEW = 1,
    MODE_ROTATE_AXES = 2,
    MODE_MOVE_ORIGIN = 3,
    MODE_MOVE_ISOLINE = 4,
    MODE_PLACE_DIMENSION = 5,
    MODE_MOVE_POINT = 6,
    MODE_INSERT_POINT = 7,
    MODE_ROTATE_VIEW3D = 8,
    MODE_PICK_COLOUR = 9,
    MODE_DEFINE_FACE = 10,
    MODE_MOVE_ISOPOINT = 11,
    MODE_DEFINE_RUDDER = 12,
    MODE_DEFINE_CYLINDER = 13,
    MODE_DRAG_POINT3D = 14,
};
