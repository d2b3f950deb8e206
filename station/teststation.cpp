#include "station/teststation.h"

#include "device/kelvane.h"
#include "station/testcycle.h"
#include "ui_teststation.h"

QList<TestStation *> test_stations;

TestStation::TestStation(QWidget *parent, Kelvane *device)
    : QFrame(parent), ui(new Ui_TestStation), tester(device)
{
    test_stations.append(this);
    // Binds the on_<widget>_<signal> slots by name.
    ui->setupUi(this);

    all_cycles_checkbox.setTristate(true);
    all_cycles_checkbox.setCheckState(Qt::Checked);

    if (tester) {
        connect(tester, &Kelvane::sig_measurement, this, &TestStation::slot_measurement);
        connect(tester, &Kelvane::sig_id_change, this, &TestStation::slot_id_change);
    }
}

TestStation::~TestStation()
{
    if (tester) {
        tester->set_state(Kelvane::Off);
        delete tester;
        tester = nullptr;
    }
    qDeleteAll(cycles);
    cycles.clear();
    current_cycle = nullptr;
    close_log_files();
    delete ui;
    test_stations.removeOne(this);
}

void TestStation::slot_id_change()
{
    // The colour selector and the station order follow the identity; nothing
    // of the engine depends on it.
}
