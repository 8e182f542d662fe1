#pragma once
// The support record dialog. For now only its shell: created hidden at start,
// after the main window, and shown modally when called.

#include <QDialog>

class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;
};

// The support record dialog, created at start after the main window and the report form.
extern TForm2* Form2;
