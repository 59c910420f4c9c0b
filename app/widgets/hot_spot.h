#pragma once
// An unlabeled area that reacts to a double click (it reveals a rarely needed button).
#include <QWidget>

namespace koeki::app {

class HotSpot : public QWidget {
    Q_OBJECT
public:
    explicit HotSpot(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {48, 32}; }

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace koeki::app
