// vintrel for Node, loaded with import: the same entry as require() gives, so that a
// program that has both shares one copy.
import node from './node.cjs';

export const { loadSync, instantiate } = node;
