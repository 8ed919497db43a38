// Where the box of a fail folder made for a template goes in the template's
// flow diagram: below the template, in free space. Boxes are placed by
// their top-left corner in diagram units.
#pragma once

#include <QPoint>
#include <QRect>

class FlowModel;
class FolderNode;
class templateType;

// The room a folder's box takes with the name under it (64 x 48 and a name
// up to 140 wide), and a template's box (24 x 24), from their corners.
QRect folderBoxRoom(const QPoint& corner);
QRect templateBoxRoom(const QPoint& corner);

// The first corner, 96 below the template and then further down and to
// either side, whose box meets no other box of the flow (nor comes closer
// than a small gap) and to which the straight fail arrow from the template
// crosses no other folder's box (its picture). `made` is the fail folder being placed.
QPoint freeFailBoxCorner(const FlowModel& model, const templateType& fileTemplate, const FolderNode& made);
