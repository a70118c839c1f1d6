// A stand-in for the native side in page tests: answers commands from a table of handlers
// (a thrown error becomes the rejection text) and records every call.
import { setTransport, type BridgeMessage } from '../bridge';
import type { CommandCall } from '../command';

export type Answer = (args: Record<string, unknown>) => unknown;

export interface FakeNative {
  calls: BridgeMessage[];
  answers: Record<string, Answer>;
  call: CommandCall;
  commands(name: string): Record<string, unknown>[];
  install(): void;
}

export function fakeNative(answers: Record<string, Answer> = {}): FakeNative {
  // Any name at all: the bridge's transport hands on whatever a page sent.
  const answerCall = async (cmd: string, args: Record<string, unknown> = {}) => {
    fake.calls.push({ kind: 'invoke', cmd, args });
    const answer = fake.answers[cmd];
    if (!answer) throw new Error(`no handler for ${cmd}`);
    return answer(args);
  };
  const fake: FakeNative = {
    calls: [],
    answers,
    call: answerCall as CommandCall,
    commands: (name) => fake.calls.filter((c) => c.kind === 'invoke' && c.cmd === name).map((c) => c.args),
    install() {
      setTransport(async (m) => {
        if (m.kind === 'op') {
          fake.calls.push(m);
          return '';
        }
        const value = await answerCall(m.cmd, m.args);
        return value === undefined || value === null ? '' : JSON.stringify(value);
      });
    },
  };
  return fake;
}
