#pragma once

namespace sim {

enum class Fault;
struct Reply;

// Spoils the header of a reply about to be sent (magic, command and length
// filled in) as the fault says: a wrong magic or command, huge lengths, and
// the PTZ replies' faults. Other faults leave it as it is (they are the
// connection's or the command handlers' own).
void SpoilReplyHeader(Fault fault, Reply& reply);

} // namespace sim
