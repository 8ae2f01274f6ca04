// Bucket policy text: the JSON check the policy editor applies before anything is sent, its
// formatted form and the public-read template. Pure functions.
#pragma once

#include <QString>

namespace vfsapp::PolicyJson {

// Whether the text is one JSON value whose top level is an object or an array (a bare number,
// string, true, false or null fails, and so do empty and blank texts).
bool isValid(const QString& text);

// The text written again as formatted JSON: two spaces per level, one member or element per
// line, " : " between a key and its value, the keys of every object sorted, "/" unescaped and
// 64-bit integers kept exactly. A text that fails isValid() comes back unchanged.
QString pretty(const QString& text);

// A policy that lets everyone read every object of the bucket: ten lines, the name inserted as
// it stands.
QString publicReadTemplate(const QString& bucket);

}  // namespace vfsapp::PolicyJson
