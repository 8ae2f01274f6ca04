// The modal open panels the views share: files (and folders) to upload, a folder to download
// into or to use in a job, and one file for a connection form (a key file, say).
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

class QWidget;

namespace vfsapp::FilePickers {

// Files and folders, in the panel's order; empty when the user cancels. The desktop's file
// dialog can't offer files and folders at once: it offers files here.
QList<QUrl> pickFiles(const QString& title, QWidget* parent = nullptr);
// A folder (the panel may create one); none when the user cancels.
std::optional<QUrl> pickFolder(const QString& title, QWidget* parent = nullptr);
// One file, hidden files shown, starting in `directory` (a leading "~" is the home folder).
std::optional<QUrl> pickFile(const QString& title,
                             const std::optional<QString>& directory = std::nullopt,
                             QWidget* parent = nullptr);
// `path` with a leading "~" (alone or before "/") replaced by the home folder.
QString expandHome(const QString& path);

}  // namespace vfsapp::FilePickers
