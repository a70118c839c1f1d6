// Entry of fixture.html: the fixture page of the kind named by ?kind=.
import type { PageKind } from '../page-start';
import { startFixture } from './fixture-root';
import './fixture.css';

void startFixture((new URLSearchParams(location.search).get('kind') ?? 'editor') as PageKind);
