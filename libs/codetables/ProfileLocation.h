#pragma once
// The location description composed from the profile it is stored in, with
// one load and one save of the profile (used by FormatProjAddress).

#include "XLVSdkProfile.h"

#include <functional>
#include <string>
#include <vector>

// Gives the location text from the project record and the first
// XLVSDK_MAX_PROJECT_ADDRESSES site addresses.
using CLocationComposer =
    std::function<std::string(const ProjectDataRecord&, const std::vector<ProjectAddressRecord>&)>;

// Reads the profile, composes the text and stores it as
// ZU_SetLocationDescription does: 0, or -1 when the profile cannot be read,
// composing fails or the save fails.
int ComposeLocationDescription(const char* profilePath, const CLocationComposer& compose);
