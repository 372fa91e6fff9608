/*
 * Presents the one TImageGalleryList as a flat Qt list model. Row counts and texts are read from
 * the list on each call, and the list's observer calls become Qt's begin and end row
 * notifications. The model registers as observer in the constructor and unregisters in the
 * destructor, so the list never calls a destroyed model. Drops of local files are not inserted
 * here; they are passed on as a FilesDropped request with a target row.
 */
#include "app/ImageListModel.h"

#include <QFont>
#include <QMimeData>
#include <QPalette>
#include <QApplication>
#include <QUrl>

#include "app/TextConvert.h"

namespace zelvora {

TImageListModel::TImageListModel(TImageGalleryList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list) {
  list_.SetObserver(this);
}

TImageListModel::~TImageListModel() { list_.SetObserver(nullptr); }

int TImageListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // bulkRows_ is non-negative only between BeginBulkChange and EndBulkChange.
  return bulkRows_ >= 0 ? bulkRows_ : list_.Count();
}

QVariant TImageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TImageGalleryItem* item = list_.Items(index.row());
  // A row the list cannot supply, as may happen during a bulk change, gives empty data for every
  // role.
  if (!item) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return ToQString(list_.LineText(index.row()));
    case KindRole:
      return static_cast<int>(item->Kind);
    case Qt::ToolTipRole:
      // Separators, and pictures when no provider is set, give no tip.
      if (item->IsImage() && toolTip_) return toolTip_(*item);
      return {};
    case Qt::ForegroundRole:
      if (item->IsSeparator()) return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
      return {};
    case Qt::TextAlignmentRole:
      if (item->IsSeparator()) return static_cast<int>(Qt::AlignCenter);
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags TImageListModel::flags(const QModelIndex& index) const {
  // The invalid index stands for the space below the lines, which accepts drops too.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

QStringList TImageListModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

Qt::DropActions TImageListModel::supportedDropActions() const {
  return Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
}

bool TImageListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                      const QModelIndex&) const {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    // One local file is enough to accept the drop; non-local URLs are skipped when it is read.
    if (url.isLocalFile()) return true;
  }
  return false;
}

bool TImageListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                   int column, const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  QStringList paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  // Dropped onto a line: in front of it; onto the empty space: at the end.
  int at = row;
  if (at < 0) at = parent.isValid() ? parent.row() : list_.Count();
  emit FilesDropped(paths, at);
  // The list itself changed; nothing for the view to move.
  return false;
}

void TImageListModel::BeginBulkChange() {
  bulkRows_ = list_.Count();
  beginResetModel();
}

void TImageListModel::EndBulkChange() {
  bulkRows_ = -1;
  endResetModel();
}

void TImageListModel::BeginInsertLines(int first, int last) { beginInsertRows({}, first, last); }
void TImageListModel::EndInsertLines() { endInsertRows(); }
void TImageListModel::BeginRemoveLines(int first, int last) { beginRemoveRows({}, first, last); }
void TImageListModel::EndRemoveLines() { endRemoveRows(); }

void TImageListModel::BeginMoveLine(int from, int to) {
  // Qt's destination is the row the line lands in front of, counted before the move. Moving 1 to 4
  // passes 5, and moving 4 to 1 passes 1.
  const int destination = to > from ? to + 1 : to;
  // beginMoveRows refuses a move that changes nothing, such as a line onto itself. moving_ records
  // the outcome, so endMoveRows follows only a begin that succeeded.
  moving_ = beginMoveRows({}, from, from, {}, destination);
}

void TImageListModel::EndMoveLine() {
  if (moving_) endMoveRows();
  moving_ = false;
}

}  // namespace zelvora
