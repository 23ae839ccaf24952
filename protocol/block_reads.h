// What became of each block read ("D2" s, 1-5), told once: its block
// stored (UM_EXTINPUT_READ, UM_SCHEDULE_READ + n), or nothing stored
// (WindowNotifier::ReadLost): its answer dropped, or its wait ended by
// something that is not its block. The setting tool and dimctl hear of it
// alike, from here only.
#pragma once

#include <cstdint>

#include "protocol/seams.h"

// An ACK inside the answer frame ends the wait before the block is in, and
// the next request goes out meanwhile, whose wait that block then ends. A
// read whose wait has ended without its block is given that many worker
// cycles for it before it is told lost (a second at the product's cycle;
// the longest answer takes 0.1 s at 9600 baud).
constexpr int AnswerGraceCycles = 10;

// SendReadBlock, before its frame leaves.
void BlockReadSent(char selector);
// The wait in flight ended by something that is no block answer: an ACK, the
// write-error byte, another answer (its code). Called before ResponseArrived,
// so the worker never finds the wait ended and the read not told how.
void BlockReadWaitEnded(WaitEnd how, char code1 = 0, char code2 = 0);
// A "D3" answer naming selector (0 when too short to name one), before it
// is decoded: it ends the read that awaits that block. One that names no
// block speaks for the read in flight; any other ends the wait in flight
// without its block. False when the answer is not to be taken at all (only
// with TakeOnlyAwaitedBlocks).
bool BlockAnswerCame(uint8_t selector);
// dimctl: a "D3" that no read awaits (an earlier run's late answer on the
// same line) is no answer; the wait goes on to its own or to the time-out.
// Off for the setting tool, which takes every block answer.
void TakeOnlyAwaitedBlocks(bool on);
// The worker, every cycle: tells the reads whose waits ended without their
// block and whose grace is over.
void SettleBlockReads();
// A read sent and not yet told.
bool BlockReadsOpen();
// The time-out (its box tells), and the start state: no read is told.
void ForgetBlockReads();
