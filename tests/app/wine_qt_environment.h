// Wine does not pass on the variables whose names start with QT_, so the
// Wine wrapper hands them over as ZORVAN_WINE_QT_...; this puts them back
// before Qt reads them. Elsewhere there are none, and nothing changes.
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace zorvan::test {

inline void RestoreQtVariablesPassedThroughWine() {
    static const QString kPrefix = QStringLiteral("ZORVAN_WINE_");
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith(kPrefix + QStringLiteral("QT_"))) {
            qputenv(name.mid(kPrefix.size()).toLocal8Bit(), environment.value(name).toLocal8Bit());
        }
    }
}

}  // namespace zorvan::test
