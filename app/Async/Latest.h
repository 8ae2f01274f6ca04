// Newest wins: one token for "only the answer to the newest request counts". Each request takes a
// ticket with next(); when its answer arrives (from the engine, from a worker), it is used only if
// isCurrent(ticket): a newer request, or drop(), has made every older ticket stale.
//
// Tickets are unique across all tokens of the process, so a token made anew (a cache of tokens
// per folder, emptied and filled again) never takes an older token's ticket for its own. A token
// and its tickets are used on one thread, the one that owns the object keeping the token.
#pragma once

#include <QtGlobal>

namespace vfsapp {

class Latest {
 public:
  class Ticket {
   public:
    Ticket() = default;  // never current
    bool operator==(const Ticket&) const = default;

   private:
    friend class Latest;
    explicit Ticket(quint64 id) : m_id(id) {}
    quint64 m_id = 0;
  };

  // A token starts with a current ticket of its own: the state before any request counts as one.
  Latest();

  // A new request: its ticket is the current one from now on, every older one is stale.
  Ticket next();
  // The ticket of the newest request, for another step of the same request (a stale ticket once
  // drop() was called, until next() is).
  Ticket current() const { return Ticket(m_current); }
  // Whether `ticket` is still the newest request's.
  bool isCurrent(const Ticket& ticket) const {
    return ticket.m_id != 0 && ticket.m_id == m_current;
  }
  // No request is current any more: every ticket handed out so far is stale.
  void drop() { m_current = 0; }

 private:
  quint64 m_current = 0;
};

}  // namespace vfsapp
