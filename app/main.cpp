#include "EntryRoutine.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return EntryRoutine(AppPaths::FromExecutable());
}
