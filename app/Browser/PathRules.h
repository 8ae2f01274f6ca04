// The path forms of the browser: on this computer ("local") absolute paths that begin with "/";
// on every other connection paths without "/" at either end, the empty path being the root.
#pragma once

#include <QString>
#include <optional>

namespace vfsapp::PathRules {

// Every "/" at both ends removed.
QString trimSlashes(const QString& path);
// A typed or requested path in the browser's form: trimmed of white space; on "local" a
// leading "~" is the home folder and "/" goes in front ("" becomes "/"); elsewhere "/" at both
// ends goes ("/" becomes the root "").
QString normalize(const QString& path, bool local);
// The enclosing folder; none at the root ("/" or "" on "local", "" elsewhere).
std::optional<QString> parentOf(const QString& path, bool local);
// `name` inside `folder` with one "/" between them ("/" + "a" is "/a"; the remote root "" + "a"
// is "a").
QString join(const QString& folder, const QString& name);
// The last component of a path ("" for the root).
QString lastComponent(const QString& path);
// A leading "~" (alone or before "/") expanded to the home folder.
QString expandTilde(const QString& path);

}  // namespace vfsapp::PathRules
