// The undo and redo lists of the annotation layer, kept apart from drawing: plain lists of
// node references. Undo and the eraser move a node to the redo list (it stays alive, so redo
// can bring it back); Delete and a kind switch take it out for good.
export interface HistoryFlags { undoEmpty: boolean; redoEmpty: boolean }

export class History<T> {
  private undoList: T[] = [];
  private redoList: T[] = [];

  get undo(): readonly T[] { return this.undoList; }
  get redo(): readonly T[] { return this.redoList; }
  get depth(): number { return this.undoList.length; }
  get top(): T | undefined { return this.undoList[this.undoList.length - 1]; }

  flags(): HistoryFlags {
    return { undoEmpty: this.undoList.length === 0, redoEmpty: this.redoList.length === 0 };
  }

  has(node: T): boolean { return this.undoList.includes(node); }

  // A new node on top; whatever was taken back can no longer return.
  commit(node: T): void {
    this.undoList.push(node);
    this.redoList = [];
  }

  takeBack(): T | undefined {
    const node = this.undoList.pop();
    if (node !== undefined) this.redoList.push(node);
    return node;
  }

  bringBack(): T | undefined {
    const node = this.redoList.pop();
    if (node !== undefined) this.undoList.push(node);
    return node;
  }

  // The eraser: out of the undo list wherever it stands, onto the redo list.
  erase(node: T): boolean {
    if (!this.drop(node)) return false;
    this.redoList.push(node);
    return true;
  }

  // Delete: out of the undo list for good; the redo list stays as it was.
  drop(node: T): boolean {
    const i = this.undoList.indexOf(node);
    if (i < 0) return false;
    this.undoList.splice(i, 1);
    return true;
  }

  // A kind switch: the new node takes the old one's place; the redo list stays.
  replace(old: T, next: T): boolean {
    const i = this.undoList.indexOf(old);
    if (i < 0) return false;
    this.undoList[i] = next;
    return true;
  }

  clear(): void {
    this.undoList = [];
    this.redoList = [];
  }
}
