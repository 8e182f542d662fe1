#pragma once
// The program's start: floating-point setup, the application, the three forms
// in their fixed order, and the message loop. Returns the program's exit code.

int ProgramMain(int argc, char** argv);
