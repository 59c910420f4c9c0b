#pragma once
// The title of a screen of the data path: "データパス名【path】" as every such screen begins, then
// the unit it works on and the screen's own name, so that open windows can be told apart in the
// task bar ("データパス名【2016/】一般会計 － 予算設定").
#include "core/session.h"

#include <QString>

namespace koeki::app {

inline QString screenTitle(const core::Session& session, const QString& screen, bool withUnit = true) {
    QString t = QStringLiteral("データパス名【") + QString::fromStdString(session.dataPath) + QStringLiteral("】");
    if (withUnit && !session.currentUnitName.empty())
        t += QString::fromStdString(session.currentUnitName);
    if (!screen.isEmpty())
        t += (t.endsWith(QStringLiteral("】")) ? QString() : QStringLiteral(" － ")) + screen;
    return t;
}

} // namespace koeki::app
