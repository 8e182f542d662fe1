#pragma once
// The program's start: floating-point setup, the application, the three forms
// in their fixed order, and the message loop.

#include <memory>

class TForm1;
class TForm2;
class TQRListForm;

// The program's three forms. They are released in the reverse order of their
// creation: the dialog, the report form, then the main window.
struct ProgramForms {
    ProgramForms();
    ~ProgramForms();
    ProgramForms(const ProgramForms&) = delete;
    ProgramForms& operator=(const ProgramForms&) = delete;

    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TQRListForm> QRListForm;
    std::unique_ptr<TForm2> Form2;
};

// Once the main window stands: creates the report form over its support
// table, then the dialog over its support data source, and hands both to the
// main window.
void CreateOtherForms(ProgramForms& forms);

// Shows a commit that fails after the operation that wrote has returned
// (disk full, I/O error; the operation's changes are undone) in the general
// error box: the user must hear of it.
void ReportCommitErrors();

// Returns the program's exit code.
int ProgramMain(int argc, char** argv);
