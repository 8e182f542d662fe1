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

// Returns the program's exit code.
int ProgramMain(int argc, char** argv);
