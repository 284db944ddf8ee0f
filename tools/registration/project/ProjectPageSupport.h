#pragma once
// Pieces the project pages share: the elements of the profile file they read
// and write, and the data exchange of their combos, dates and multi-line fields.

#include "DialogBase.h"
#include "XmlDocument.h"

#include <QString>

#include <ctime>
#include <string>

class QComboBox;

namespace projectpage {

// Registers the pictures of the pages' buttons (once per process).
void EnsureProjectIcons();

// The text of the child element of that name, found or created empty (a load
// creates the elements a page reads).
std::string ReadChild(CXmlDocument* pDoc, CXmlNode parent, const char* name);
// The text of the child element of that name; "" when there is none (nothing
// is created).
std::string ChildText(CXmlNode parent, const char* name);
// Finds or creates the child element and sets its text.
CXmlNode WriteChild(CXmlDocument* pDoc, CXmlNode parent, const char* name, const std::string& text);
// Removes every child element of that name (with the line it stood on), so
// that a save into an element that was saved before writes each row once.
void RemoveChildren(CXmlNode parent, const char* name);

// The item whose whole text equals the value, one equal also in case before
// one equal but for case; -1 for an empty value or one the combo lacks.
int FindComboText(const QComboBox* pCombo, const QString& value);
// Selects that item (none when there is none).
void SelectComboText(QComboBox* pCombo, const QString& value);
// Selects the item that holds the code when it shows the value, else the item
// of the value (SelectComboText): two items may differ only in case.
void SelectCodeItem(QComboBox* pCombo, const QString& value, const QString& code);
// A combo's selected text (loading: SelectComboText).
void DDX_ComboText(CDataExchange* pDX, int nID, QString& value);
// A code-table combo (items carry their codes): its text and its code. The
// code stays as it came while its value is shown; another value chosen takes
// the code of its item. With no item chosen the text is empty; a code kept
// with an empty text (a code the tables lack, so the list cannot show it)
// stays until the user chooses another value.
void DDX_CodeCombo(CDataExchange* pDX, int nID, QString& value, QString& code);
// A date picker's date and time. The picker shows the date only and keeps the
// time of day it was given.
void DDX_DateTime(CDataExchange* pDX, int nID, std::time_t& value);
// A multi-line field limited to nLimit characters: loading shows a longer text
// whole; saving refuses it with the framework's message.
void DDX_PlainText(CDataExchange* pDX, int nID, QString& value, int nLimit);

}  // namespace projectpage
