#pragma once

#include <QTableView>

namespace varnok::forms {

/// The grid of the results window: counts are typed straight into it (a text that is no
/// quantity is refused when taken), and Enter takes the count and moves to the next line's
/// count.
class CountGrid : public QTableView {
    Q_OBJECT
public:
    explicit CountGrid(QWidget* parent = nullptr);

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void nextLine();
};

} // namespace varnok::forms
