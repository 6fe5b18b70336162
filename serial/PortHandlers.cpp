// TForm1's port selector: the list of the machine's serial ports and the
// connect/disconnect button.

#include "app/Globals.h"
#include "app/Unit1.h"
#include "serial/PortDiscovery.h"
#include "serial/PortList.h"

#include <QMessageBox>

namespace {

constexpr int kBaudRate = 9600;

}  // namespace

// Row n of the box stands for DiscoveredPorts[n]. com_connectClick relies on that, so the box, the
// array and the count must be refilled together.
void TForm1::Button_reflashClick() {
    ComboBox_COM->clear();
    ComboBox_COM->clearEditText();
    DiscoveredPortCount = DiscoverPorts(ReadSerialCommValues(), DiscoveredPorts);
    for (int n = 0; n < DiscoveredPortCount; ++n) {
        ComboBox_COM->insertItem(n, QString::fromStdString(PortNameTable[DiscoveredPorts[n]]));
    }
    ComboBox_COM->setCurrentIndex(0);
    ComboBox_COM->update();
}

// Works as a toggle: with a port open, a click only closes it, and opening another takes a second
// click.
void TForm1::com_connectClick() {
    if (SerialPort.IsOpened()) {
        SerialPort.Close();
        ApplyCaptions();
        return;
    }
    if (DiscoveredPortCount == 0) return;
    // Nothing selected (the operator cleared the field): nothing to open.
    const int item = ComboBox_COM->currentIndex();
    // Entries of DiscoveredPorts beyond the count may be left from an earlier refresh, so the
    // count bounds the index.
    if (item < 0 || item >= DiscoveredPortCount) return;

    SerialPort.Open(DiscoveredPorts[item] + 1, kBaudRate);
    // Success is read back from the port's state. exec() waits for the operator, so after a
    // failure the captions change only once the box is closed.
    if (!SerialPort.IsOpened()) {
        const QString text =
            QString::fromStdString(CaptionTable[CaptionEntry(kPairPortOpenError, LanguageIndex)]);
        const QString title =
            QString::fromStdString(CaptionTable[CaptionEntry(kPairPortOpenTitle, LanguageIndex)]);
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
        box.exec();
    }
    ApplyCaptions();
}
