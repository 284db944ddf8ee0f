#pragma once
// A new project made by hand in the registration program's main dialog, from
// the empty form to Ok, with nothing but a user's clicks and keys (UserInput.h):
// every field clicked into and typed, every drop-down opened and its entry
// clicked, the member's role chosen in the roles list's in-place combo, the
// land lot, the address and the member stored with Save as New, then Ok. The
// same steps run in the tests' own process and, for the main program's tests,
// inside the program started by File > New Project.
//
// The values are in every code table the tests make (the demonstration's among
// them); the project reference is "A<professional number>-<serial>-<year>".

#include <functional>
#include <string>

class CBrevantDlg;

namespace brevant_hands {

struct CNewProjectInput {
    std::string serial = "7";
    std::string title = "TWO SEMI-DETACHED HOUSES";
    std::string category = "NEW ERECTION";
    std::string landOwnership = "PRIVATE LAND";
    std::string classification = "RESIDENTIAL";
    std::string mukim = "MUKIM 01";
    std::string lot = "345";
    std::string building = "TOWER ONE";
    std::string addressRoad = "ORCHARD ROAD";
    std::string postal = "238801";
    std::string siteRoad = "BEACH ROAD";
    std::string siteDescription = "CORNER PLOT BESIDE THE PARK";
    std::string memberName = "TAN AH KOW";
    std::string nric = "1234567D";
    std::string role = "ARCHITECT";
    std::string professionalNo = "DEMO";
    std::string memberRoad = "BEACH ROAD";
    std::string memberPostal = "189702";
    std::string tel = "61234567";
    std::string email = "tan@example.sg";
};

// What went wrong, as a user would say it; the steps stop at the first.
using CFailure = std::function<void(const std::string&)>;

// Makes the project in the shown, active dialog and presses Ok. True when
// every step did what the user saw; the dialog has then closed.
bool MakeNewProjectByHand(CBrevantDlg& dlg, const CNewProjectInput& input, const CFailure& fail);

}  // namespace brevant_hands
