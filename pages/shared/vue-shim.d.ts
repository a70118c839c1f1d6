// Lets the type checker import single-file components; their own types are checked by the
// Vue compiler during the build.
declare module '*.vue' {
  import type { DefineComponent } from 'vue';
  const component: DefineComponent<object, object, unknown>;
  export default component;
}
