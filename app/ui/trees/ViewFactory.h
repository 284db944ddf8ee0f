#pragma once
// Where the main window's area panes come from: one factory per area, which
// the workspace installs (InstallWorkspace) and the area's own code fills in.
// An area without a factory shows a placeholder view.

#include <functional>

class CPalodinDoc;
class CPalodinView;
class QWidget;

using ViewFactory = std::function<CPalodinView*(CPalodinDoc& doc, QWidget* pParent)>;

// Installs the factory of an area (AREA_WORK, AREA_SUBMITTED, AREA_PROPERTIES,
// AREA_TEMPLGROUP); an empty function leaves the area to the placeholder.
void SetViewFactory(int nArea, ViewFactory factory);
// A new view of the area under pParent: the factory's, or a placeholder.
CPalodinView* CreateAreaView(int nArea, CPalodinDoc& doc, QWidget* pParent);
