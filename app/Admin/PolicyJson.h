// Bucket policy text: the JSON check the policy editor applies before anything is sent, its
// formatted form and the public-read template. Pure functions.
#pragma once

#include <QString>
#include <optional>

namespace vfsapp::PolicyJson {

// Why the text isn't a policy's JSON, or nothing when it is: one JSON value (RFC 8259, strictly:
// no control character unescaped inside a string, no key twice in one object) whose top level is
// an object or an array; a bare number, string, true, false or null fails, and so do empty and
// blank texts. The words: "Not valid JSON", or "Not valid JSON: …" naming what is wrong.
std::optional<QString> problem(const QString& text);
bool isValid(const QString& text);

// The text written again as formatted JSON: two spaces per level, one member or element per
// line, " : " between a key and its value, the keys of every object sorted, "/" unescaped and
// 64-bit integers kept exactly; spaces other than U+0020 and line or paragraph separators are
// written as \uXXXX escapes, so a text editor never holds them raw. A text that fails isValid()
// comes back unchanged.
QString pretty(const QString& text);

// A policy that lets everyone read every object of the bucket: ten lines, the name inserted as
// it stands.
QString publicReadTemplate(const QString& bucket);

}  // namespace vfsapp::PolicyJson
