#pragma once

#include "terminal/settings.h"
#include "terminal/takenlog.h"
#include "terminal/upload.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

namespace varnok::terminal {

/// Every record taken from the uploads: line, file, location, product id, further columns.
class RecordsModel : public QAbstractTableModel {
public:
    RecordsModel(const std::vector<Upload>& uploads, QObject* parent);
    /// Called whenever the uploads change.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::pair<std::size_t, std::size_t> locate(int row) const;

    const std::vector<Upload>& uploads_;
    std::vector<QString> extra_;
    std::vector<std::vector<int>> columnOf_; // per upload: further column -> its column, or -1
    std::vector<std::size_t> firstRow_;
    std::size_t rows_ = 0;
};

/// Every line not taken: line, file, reason, the line itself.
class RejectsModel : public QAbstractTableModel {
public:
    RejectsModel(const std::vector<Upload>& uploads, QObject* parent);
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<Upload>& uploads_;
    std::vector<std::pair<std::size_t, std::size_t>> rows_;
};

/// The driver's dialog: the clerk adds the terminal's upload files, checks what will be taken
/// and what cannot be, and confirms; OK writes temppdt.dat, Cancel leaves it as it was.
class ImportDialog : public QDialog {
public:
    ImportDialog(std::string hostFolder, DriverSettings settings, QWidget* parent = nullptr);

    /// Reads the files and adds those that can be taken, as the add button does with the files
    /// chosen. A file that cannot be read is reported; one whose content was taken already, in
    /// this dialog or an earlier import, is added only when the clerk confirms. Returns the
    /// number of files added.
    int addFiles(const QStringList& paths);
    const std::vector<Upload>& uploads() const { return uploads_; }
    std::size_t recordCount() const;

    RecordsModel* recordsModel() const { return records_; }
    RejectsModel* rejectsModel() const { return rejects_; }

    /// Writes the records; on failure the dialog reports it and stays open.
    void accept() override;

private:
    void chooseFiles();
    void removeSelected();
    void refresh();

    std::string hostFolder_;
    DriverSettings settings_;
    TakenLog log_;
    std::vector<Upload> uploads_;
    RecordsModel* records_;
    RejectsModel* rejects_;
    QTableView* recordsView_;
    QTableView* rejectsView_;
    QListWidget* files_;
    QLabel* summary_;
    QPushButton* ok_;
};

} // namespace varnok::terminal
