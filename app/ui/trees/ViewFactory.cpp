/*
 * Keeps one view factory per area in a shared map and builds panes from it, using the placeholder
 * when an area has no factory or its factory returns null.
 */
#include "ViewFactory.h"

#include "PlaceholderView.h"

#include <map>

namespace {

std::map<int, ViewFactory>& Factories()
{
    // Built at first use, so it is ready even for calls during static initialisation.
    static std::map<int, ViewFactory> factories;
    return factories;
}

}  // namespace

void SetViewFactory(int nArea, ViewFactory factory)
{
    if (factory)
        Factories()[nArea] = std::move(factory);
    else
        Factories().erase(nArea);
}

CPalodinView* CreateAreaView(int nArea, CPalodinDoc& doc, QWidget* pParent)
{
    auto it = Factories().find(nArea);
    if (it != Factories().end())
        if (CPalodinView* pView = it->second(doc, pParent))
            return pView;
    return new CPlaceholderView(doc, nArea, pParent);
}
