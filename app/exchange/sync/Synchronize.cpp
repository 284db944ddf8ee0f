// The synchronisation run of the document. Its steps come with the
// synchronisation driver; until then the run says so and fails.
#include "PalodinDoc.h"
#include "Prompter.h"

namespace {

constexpr char kNotYetAvailable[] = "Synchronisation is not yet available.";

}  // namespace

bool CPalodinDoc::Synchronize()
{
    ShowMessage(kNotYetAvailable, MB_OK);
    return false;
}
