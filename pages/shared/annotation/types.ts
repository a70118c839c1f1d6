// Shapes shared by the annotation engine's modules. Positions are stage pixels unless a
// name says physical.
export interface Point { x: number; y: number }
export interface Rect { x: number; y: number; w: number; h: number }

export type EngineMode = 'screenshot' | 'editor';

// Which sides of a region a gesture moves: made of the letters n, s, e and w.
export type Direction = 'n' | 's' | 'e' | 'w' | 'ne' | 'nw' | 'se' | 'sw';
