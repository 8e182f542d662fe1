#pragma once
// The main window's print command: titles the assessment report with the
// current section's name and opens its preview.

class TQRListForm;

namespace data {
class TField;
}

// The first two lines of the report title and the start of the third; the
// section's name follows.
extern const char* const kReportTitleText; // UTF-8

// Sets the report's title label to the title text followed by the current
// section's name, read from the section table's name field (empty when the
// table has no record or the section no name), then
// opens the preview and returns when it is closed. While a preview is already
// open it only sets the title (a print from that preview then uses it) and
// returns at once. Errors of the report run propagate; the title stays set.
void RunPrintCommand(TQRListForm& form, const data::TField& sectionName);
