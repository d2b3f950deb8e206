#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

// Answers modal boxes from a timer so that no test ever hangs on one. Each
// message box that appears is recorded (title and text) and answered with the
// next queued button, or with the fallback once the queue is empty. Other
// modal widgets (dialogs) go to the handler, or are rejected.
// It also installs FileNameFocus when BT_TEST_FILE_NAME_FOCUS asks for it.
class ModalAnswerer : public QObject
{
    Q_OBJECT

public:
    explicit ModalAnswerer(QObject *parent = nullptr);

    void answer(QMessageBox::StandardButton button) { queue.append(button); }
    QMessageBox::StandardButton fallback = QMessageBox::Ok;
    std::function<void(QWidget *)> dialog_handler;
    // Sees each message box (its icon, buttons, default) before it is answered.
    std::function<void(QMessageBox *)> box_inspector;
    // Answers message boxes as a user who only presses Enter: on the box's
    // focused button, so the default decides. A box that Enter leaves open
    // takes the queue or the fallback.
    bool press_enter = false;

    QStringList titles;
    QStringList texts;
    int seen() const { return texts.size(); }

private slots:
    void poll();

private:
    QList<QMessageBox::StandardButton> queue;
    QTimer timer;
};
