// One pin's behaviour, put together for its component: the state to draw and the handlers
// to bind.
import { pinContext } from './context';
import type { PinHost } from './host';
import { pinInput, type PinInput } from './input';
import { pinActions, type PinActions } from './pin-actions';
import { pinStart } from './start';
import { createPinState, type PinState } from './state';
import { viewActions, type ViewActions } from './view-actions';

export interface PinController {
  state: PinState;
  view: ViewActions;
  pin: PinActions;
  input: PinInput;
  toggleCard(): Promise<void>;
  // Starts the pin and follows the window's input until the returned function is called.
  mount(target: Window): () => void;
}

export function pinController(host: PinHost): PinController {
  const state = createPinState(host.page.search());
  const ctx = pinContext(state, host);
  const view = viewActions(ctx);
  const pin = pinActions(ctx);
  const input = pinInput(ctx, view, pin);
  const start = pinStart(ctx);
  return {
    state,
    view,
    pin,
    input,
    toggleCard: start.toggleCard,
    mount(target) {
      const stop = input.listen(target);
      void start.start();
      return () => {
        stop();
        ctx.dispose();
        start.dispose();
      };
    },
  };
}
