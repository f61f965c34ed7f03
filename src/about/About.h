#pragma once

#include <QDialog>

class PictureBox;
class QLabel;
class QPushButton;
class QTimer;

// The modal About box: the logo, a credit line whose highlight sweeps across it
// frame by frame, the program's web address and an OK button, the only way out.
class About : public QDialog
{
    Q_OBJECT

public:
    explicit About(QWidget *parent = nullptr);

    int frameIndex() const { return FrameIndex; }

    static constexpr int FrameCount = 38;
    static constexpr int FrameWidth = 178;
    static constexpr int FrameHeight = 11;

    void Timer1_Timer();

protected:
    bool event(QEvent *event) override;
    void reject() override;

private:
    void Form_Load();
    void Form_Activate();
    void Command1_Click();
    void Form_Unload();

    QLabel *Image1 = nullptr;
    PictureBox *Picture1 = nullptr;
    PictureBox *Picture2 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *Command1 = nullptr;
    QTimer *Timer1 = nullptr;
    qint16 FrameIndex = 0;
};
