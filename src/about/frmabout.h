#pragma once

// The About box: the program's name and what it needs, closed by its OK label.
// Neither shaped nor draggable, and the same in every language.

#include <QDialog>

class QLabel;

class frmAbout : public QDialog
{
    Q_OBJECT
public:
    // Created hidden, at rest, on the first call; destroyed by either OK.
    static frmAbout *instance();
    static bool exists();

    QLabel *Label6 = nullptr; // what the program needs
    QWidget *Shape1 = nullptr; // orange outline; lets the mouse through
    QLabel *Label4 = nullptr; // the title
    QLabel *Label3 = nullptr; // OK under the pointer
    QLabel *Label2 = nullptr; // OK at rest

    // Escape and a close request from the desktop close the box as OK does.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Enter is the OK label's, as a dialog's default button takes it.
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    frmAbout();
    void Form_MouseMove();
    void Label2_MouseMove();
    void Label2_Click();
    void Label3_Click();
    void Unload();
};
